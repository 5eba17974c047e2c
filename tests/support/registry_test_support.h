// A private settings directory per test: XDG_CONFIG_HOME points into a fresh
// temporary directory, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string StorePath() const { return m_root + "/config/kestro/registry.txt"; }
    std::string StoreDir() const { return m_root + "/config/kestro"; }
    std::string ReadStore() const;
    void WriteStore(const std::string& bytes) const;

    std::string m_root;
};

std::string ReadFileBytes(const std::string& path);

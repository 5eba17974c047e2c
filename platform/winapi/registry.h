// Registry operations and their per-user store; see registry.cpp.
#pragma once

// The face a desktop draws for a face a program asks for by name.
#pragma once

#include <QString>

// `face` as the desktop's own font matching resolves it (fontconfig's, as
// fc-match gives it: the face itself where it is installed, else the one
// the system stands in for it), named as Qt's font list names it: with its
// foundry in brackets where the list holds that family from more than one.
// `face` itself when it is empty or nothing matches.
QString KQtMatchedFamily(const QString& face);

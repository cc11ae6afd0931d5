#pragma once

#include <QString>

namespace nimbrel {

// The two-line excerpt a prompt card shows: the first two non-blank lines of the content,
// stripped, each cut to 50 characters with "…", and " …" after the second line when more follow.
// Empty when the content has no non-blank line.
QString snippet(const QString& content);

}  // namespace nimbrel

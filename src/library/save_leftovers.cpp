/*
 * Deletes the temporary files a save leaves beside the data file. entryInfoList narrows the
 * directory to the data file's name plus a dot and six characters, and is_save_leftover checks
 * each candidate.
 */
#include "library/save_leftovers.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace nimbrel {
namespace {

constexpr std::size_t RANDOM_PART = 6;

bool is_ascii_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool is_save_leftover(const std::string& data_name, const std::string& name)
{
    const std::string prefix = data_name + '.';
    if (name.size() != prefix.size() + RANDOM_PART || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const auto random = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    // All six are ASCII letters or digits, and at least one is below 'a', which makes it a digit
    // or a capital.
    return std::all_of(random, name.end(), is_ascii_alnum)
           && std::any_of(random, name.end(), [](char c) { return c < 'a'; });
}

std::vector<std::string> remove_save_leftovers(const std::string& data_file)
{
    const QFileInfo data(QString::fromStdString(data_file));
    const std::string data_name = data.fileName().toStdString();
    const QDir dir = data.absoluteDir();
    std::vector<std::string> removed;
    const QStringList pattern{data.fileName() + QStringLiteral(".??????")};
    for (const QFileInfo& entry : dir.entryInfoList(pattern, QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string name = entry.fileName().toStdString();
        // Symbolic links are skipped, and a name is reported only when its removal succeeded.
        if (!entry.isSymLink() && is_save_leftover(data_name, name)
            && QFile::remove(entry.absoluteFilePath()))
            removed.push_back(name);
    }
    return removed;
}

}  // namespace nimbrel

// Imports arbitrary bytes as a Markdown backup into a fresh library and checks what the import
// promises: invalid UTF-8 changes nothing; otherwise every counted prompt is in the library with
// a non-empty name and content, at most three tags, and no category name is empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include "base/exception_description.h"
#include "base/qt_text.h"
#include "library/data_manager.h"

namespace {

// By the import's own definition of white space (a U+FEFF is none, while Qt's decoding would
// drop one at the start and report a fault that is not there).
bool is_stripped_non_empty(const std::string& text)
{
    return !text.empty() && nimbrel::strip_white_space(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("backup.md"));
    const QString data_file = dir.filePath(QStringLiteral("data.json"));
    QFile::remove(data_file);
    {
        QFile file(backup);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    DataManager store(data_file.toStdString(), [] { return 1.5; });
    const auto categories_before = store.categories;
    int count = 0;
    try {
        count = store.import_markdown(backup.toStdString());
    } catch (const nimbrel::Error&) {
        if (store.categories != categories_before || !store.prompts.empty() || QFile::exists(data_file))
            std::abort();
        return 0;
    }
    if (count != int(store.prompts.size()) || !QFile::exists(data_file))
        std::abort();
    for (const std::string& category : store.categories) {
        if (!is_stripped_non_empty(category))
            std::abort();
    }
    for (const DataManager::Json& record : store.prompts) {
        if (!is_stripped_non_empty(record.at("name").get<std::string>()) ||
            !is_stripped_non_empty(record.at("content").get<std::string>()) || record.at("tags").size() > 3)
            std::abort();
    }
    return 0;
}

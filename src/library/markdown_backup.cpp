// The Markdown backup: one "# category" block per exported category, one "## name `tag`" header
// per prompt, the stripped content under it.
#include "library/data_manager.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include <QFile>
#include <QSaveFile>
#include <QString>

#include "base/exception_description.h"
#include "base/qt_text.h"
#include "base/utf8.h"
#include "library/prompt_record.h"

namespace {

using Json = DataManager::Json;

const char* const FALLBACK_CATEGORY = "编程";

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A prompt header "name `tag` `tag`": the first three back-quoted runs are the tags; the name is
// what is left once every run and the white space directly before it are taken out.
struct PromptHeader {
    std::string name;
    std::vector<std::string> tags;
};

PromptHeader parse_prompt_header(std::string_view header)
{
    PromptHeader parsed;
    std::string name;
    std::size_t kept = 0;  // header[kept, ...) is not yet copied into the name
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = header.find('`', pos);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = header.find('`', open + 1);
        if (close == std::string_view::npos)
            break;
        if (close == open + 1) {  // "``" is no run, but its second back-quote may open one
            pos = close;
            continue;
        }
        if (parsed.tags.size() < nimbrel::MAX_TAGS)
            parsed.tags.emplace_back(header.substr(open + 1, close - open - 1));
        name.append(header.substr(kept, nimbrel::white_space_before(header, open, kept) - kept));
        kept = pos = close + 1;
    }
    name.append(header.substr(kept));
    parsed.name = std::string(nimbrel::strip_white_space(name));
    return parsed;
}

std::string prompt_block(const nimbrel::PromptRecord& record)
{
    std::string block = "## ";
    block += record.name();
    std::string tag_part;
    for (const std::string_view tag : record.tags()) {
        tag_part += tag_part.empty() ? "  `" : " `";
        tag_part += tag;
        tag_part += '`';
    }
    block += tag_part;
    block += "\n\n";
    block += nimbrel::strip_white_space(record.content());
    block += "\n\n";
    return block;
}

std::string read_utf8_file(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw nimbrel::Error("Cannot read " + path + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw nimbrel::Error("Cannot read " + path + ": " + file.errorString().toStdString());
    std::string text = bytes.toStdString();
    if (!nimbrel::is_valid_utf8(text))
        throw nimbrel::Error("Not valid UTF-8: " + path);
    return text;
}

// Splits at LF, CR LF and lone CR.
std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(begin));
            return lines;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

}  // namespace

void DataManager::export_markdown(const std::string& path)
{
    std::unordered_map<std::string, std::string> groups;  // category -> its prompts' text
    for (const Json& record : _prompts) {
        const nimbrel::PromptRecord view(record);
        groups[std::string(view.category())] += prompt_block(view);
    }

    std::string text;
    for (const std::string& category : categories) {
        const auto group = groups.find(category);
        if (group == groups.end())
            continue;
        if (!text.empty())
            text += '\n';
        text += "# " + category + "\n\n" + group->second;
    }

    // A failed export must not leave a half-written file in place of an older backup.
    QSaveFile file(QString::fromStdString(path));
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
        throw nimbrel::Error("Cannot write " + path + ": " + file.errorString().toStdString());
}

int DataManager::import_markdown(const std::string& path)
{
    const std::string text = read_utf8_file(path);
    _keep_copy(nimbrel::BackupShelf::Reason::BeforeImport);

    std::string category = categories.empty() ? FALLBACK_CATEGORY : categories.front();
    PromptHeader pending;
    std::vector<std::string_view> content_lines;
    int count = 0;

    const auto finish_prompt = [&] {
        if (!pending.name.empty() && !content_lines.empty()) {
            std::string content;
            for (std::size_t i = 0; i < content_lines.size(); ++i) {
                if (i > 0)
                    content += '\n';
                content.append(content_lines[i]);
            }
            const std::string_view stripped = nimbrel::strip_white_space(content);
            if (!stripped.empty()) {
                _insert_new_prompt(pending.name, category, std::string(stripped), pending.tags);
                ++count;
            }
        }
        pending = PromptHeader();
        content_lines.clear();
    };

    _index.reset();  // many records arrive: the index is built afresh when next needed
    for (const std::string_view line : split_lines(text)) {
        if (starts_with(line, "# ")) {
            finish_prompt();
            const std::string_view name = nimbrel::strip_white_space(line.substr(2));
            // A header without a name keeps the current category: an empty name would
            // read as "all categories" everywhere else.
            if (name.empty())
                continue;
            category = std::string(name);
            if (std::find(categories.begin(), categories.end(), category) == categories.end())
                categories.push_back(category);
        } else if (starts_with(line, "## ")) {
            finish_prompt();
            pending = parse_prompt_header(nimbrel::strip_white_space(line.substr(3)));
        } else {
            content_lines.push_back(line);
        }
    }
    finish_prompt();

    // One write for the whole import instead of one per prompt, as add_prompt would do; the
    // prompts stay in memory if it fails.
    _write();
    return count;
}

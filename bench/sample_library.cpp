/*
 * Builds seeded pseudo-random prompt libraries and hands them to the benchmarks as files in one
 * scratch folder. make_library draws every field from a generator seeded by the size, so a given
 * size gives the same library in every run. write_library writes that library as JSON text, then
 * lets a DataManager load and save it. library_file writes each size once per process and
 * remembers its path. open_copy gives each benchmark a copy of its own, so saves through that
 * store leave the shared file unchanged.
 */
#include "sample_library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "json/json.h"

namespace bench {
namespace {

const char* const ENGLISH[] = {
    "the", "prompt", "code", "review", "Python", "function", "error", "please", "write", "a",
    "summary", "of", "following", "text", "translate", "into", "English", "explain", "step", "by",
    "and", "list", "three", "examples", "Markdown", "table", "API", "refactor", "test", "cases"};
const char* const CHINESE[] = {
    "请", "帮我", "写一段", "代码", "总结", "翻译成中文", "优化", "以下", "内容", "的", "文章",
    "问题", "分析", "并给出", "建议", "用户", "需求", "简洁", "专业", "语气", "生成", "标题",
    "列出", "要点", "检查", "逻辑", "错误", "表格", "示例", "说明"};
const char* const PUNCTUATION[] = {"，", "。", ", ", ". ", "\n", "：", "\n\n- "};

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "请" is three bytes and
// counts 1, while "a " counts 2.
std::size_t code_points(const std::string& text)
{
    std::size_t count = 0;
    for (const unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

// Chinese and English words in runs, with punctuation and line breaks, to about `length` characters.
std::string make_text(std::mt19937_64& rng, std::size_t length)
{
    std::string text;
    std::size_t chars = 0;
    bool chinese = rng() % 2;
    while (chars < length) {
        const int run = 2 + int(rng() % 8);
        for (int i = 0; i < run && chars < length; ++i) {
            const std::string word = chinese ? CHINESE[rng() % std::size(CHINESE)]
                                             : std::string(ENGLISH[rng() % std::size(ENGLISH)]) + " ";
            text += word;
            chars += code_points(word);
        }
        // The mark is added even once the inner loop has reached `length`, so the text can run a
        // few characters past it.
        const std::string mark = PUNCTUATION[rng() % std::size(PUNCTUATION)];
        text += mark;
        chars += code_points(mark);
        // Runs alternate between the two languages, starting from a random one.
        chinese = !chinese;
    }
    return text;
}

}  // namespace

DataManager::Json make_library(int size)
{
    // Adding the size to the seed gives each size a different library that stays the same from run
    // to run.
    std::mt19937_64 rng(20261215u + unsigned(size));
    using Json = DataManager::Json;
    Json prompts = Json::array();
    for (int i = 0; i < size; ++i) {
        Json record = Json::object();
        char id[16];
        // The low 48 bits print as exactly twelve hex digits, which fit the 16-byte buffer with
        // its terminator.
        std::snprintf(id, sizeof id, "%012llx", static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
        record["id"] = id;
        // Names take 10 to 30 characters, and contents 200 to 3000.
        record["name"] = make_text(rng, 10 + rng() % 21);
        record["category"] = DataManager::DEFAULT_CATEGORIES[rng() % 4];
        record["content"] = make_text(rng, 200 + rng() % 2801);
        Json tags = Json::array();
        // Zero to three tags, drawn from the English words, so duplicates can occur.
        for (std::uint64_t t = rng() % 4; t > 0; --t)
            tags.push_back(ENGLISH[rng() % std::size(ENGLISH)]);
        record["tags"] = tags;
        record["use_count"] = rng() % 50;
        // Seconds from 1.7e9 to just under 1.8e9, plus a fraction in steps of a microsecond.
        record["created_at"] = 1.7e9 + double(rng() % 100000000) + double(rng() % 1000000) / 1e6;
        prompts.push_back(std::move(record));
    }
    Json data = Json::object();
    data["categories"] = DataManager::DEFAULT_CATEGORIES;
    data["prompts"] = std::move(prompts);
    return data;
}

// Writes data_<size>.json into `folder`, then lets the store load and save it, so the file has
// its exact form.
void write_library(const QString& folder, int size)
{
    const QString path = folder + QStringLiteral("/data_%1.json").arg(size);
    const std::string text = nimbrel::json_text(make_library(size));
    QFile file(path);
    // Benchmarks cannot run without the file, so an open or short write aborts the whole run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        std::abort();
    file.close();
    DataManager store(path.toStdString());
    store.save();
}

namespace {
QTemporaryDir& scratch()
{
    // A function-local static, made on first use, so every caller shares one folder for the whole
    // process.
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

QString scratch_path()
{
    return scratch().path();
}

QString library_file(int size)
{
    // Keyed by size, so only the first call for a size writes the file.
    static std::map<int, QString> written;
    auto it = written.find(size);
    if (it == written.end()) {
        write_library(scratch().path(), size);
        it = written.emplace(size, scratch().path() + QStringLiteral("/data_%1.json").arg(size)).first;
    }
    return it->second;
}

// A store of its own per benchmark, loaded from a copy of the library file.
std::unique_ptr<DataManager> open_copy(int size, const char* name)
{
    const QString copy = scratch().path() + QStringLiteral("/%1_%2.json").arg(QLatin1String(name)).arg(size);
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier call is
    // removed first.
    QFile::remove(copy);
    QFile::copy(library_file(size), copy);
    return std::make_unique<DataManager>(copy.toStdString());
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace bench

// Helper of the crash-safety test: saves a large library over and over through the store, so
// that a SIGKILL at a random moment lands in the middle of some save.
//   save_loop DIR   writes the two states of the library to DIR/state-a and DIR/state-b (once),
//                   then saves DIR/data.json as state a, b, a, ... until killed; prints "saving"
//                   when the first save has begun
#include <QDir>
#include <cstdio>
#include <string>

#include "fakes/data_manager_access.h"
#include "library/data_manager.h"

namespace {

constexpr int PROMPTS = 12000;

// The same library on every run: fixed ids, names and times. The two states differ in one
// prompt's use count, which is how a save that was cut short would show.
void fill(DataManager& data, int state)
{
    data.categories = {"编程", "写作", "生活"};
    std::vector<DataManager::Json>& prompts = DataManagerTestAccess::records(data);
    prompts.clear();
    prompts.reserve(PROMPTS);
    for (int i = 0; i < PROMPTS; ++i) {
        DataManager::Json record = DataManager::Json::object();
        char id[16];
        std::snprintf(id, sizeof id, "%012x", i);
        record["id"] = id;
        record["name"] = "提示词 " + std::to_string(i);
        record["category"] = data.categories[static_cast<std::size_t>(i) % 3];
        record["content"] = std::string(300, static_cast<char>('a' + i % 26)) + "\n第二行";
        record["tags"] = DataManager::Json::array({"t"});
        record["use_count"] = i == PROMPTS / 2 ? state : 0;
        record["created_at"] = 1700000000.0 + i;
        prompts.push_back(std::move(record));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (int state = 0; state < 2; ++state) {
        const QString path = dir.filePath(state ? QStringLiteral("state-b") : QStringLiteral("state-a"));
        if (QFileInfo::exists(path))
            continue;
        DataManager reference(path.toStdString());
        fill(reference, state);
        reference.save();
    }
    DataManager data(dir.filePath(QStringLiteral("data.json")).toStdString());
    fill(data, 0);
    std::puts("saving");
    std::fflush(stdout);
    for (int round = 0;; ++round) {
        DataManagerTestAccess::records(data)[PROMPTS / 2]["use_count"] = round % 2;
        data.save();
    }
}

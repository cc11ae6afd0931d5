#include "platform/directory_sync.h"

namespace nimbrel {

std::string sync_directory(const std::string&)
{
    return std::string();
}

}  // namespace nimbrel

#include "platform/lower_case.h"

#include <QChar>

namespace nimbrel::platform {

char32_t lower_case(char32_t c)
{
    return QChar::toLower(static_cast<uint>(c));
}

}  // namespace nimbrel::platform

#include <LanyardArgs.h>

namespace Kestrio {
namespace Lanyard {
namespace details {

std::string ArgToString(const QString &value)
{
    return value.toStdString();
}

std::string ArgToString(const QStringList &values)
{
    // Made on every call: a static separator would give the library global
    // data and a constructor that runs when the library is loaded.
    const QString separator(QLatin1Char(';'));
    const QString joined = values.join(separator);
    return ArgToString(joined);
}

} // namespace details
} // namespace Lanyard
} // namespace Kestrio

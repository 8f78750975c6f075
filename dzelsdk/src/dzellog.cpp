#include "dzellog.h"

namespace dzelsdk {

Q_LOGGING_CATEGORY(lcDzelsdk, "dzelsdk")

} // namespace dzelsdk

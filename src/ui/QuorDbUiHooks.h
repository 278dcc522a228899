#pragma once
// What the data module shows of its own while it works: the wait cursor of the start-up's
// connection check, the "Acquiring data..." indication while a statement of the main
// connection runs, and the ownerless "Error" box of the database check. Installed by the
// program before the database kernel connects; removed again at the end.
#include <QString>

class QWidget;

namespace quordbui {

void Install();
void Remove();
// The indication's window (null while none was shown yet); for a look in tests.
QWidget *AcquiringIndicator();

} // namespace quordbui

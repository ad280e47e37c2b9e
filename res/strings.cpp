// The string table.
#include "platform/winsys/resources.h"

const StringResource kStringResources[] = {
    {1, "KAV-Shell"}, // the window class name and the main window's title
};
const std::size_t kStringResourceCount = sizeof kStringResources / sizeof kStringResources[0];

#pragma once
// Makes the room cards' "entryDialog" open the entry dialog view.

namespace entry_dialog {
inline constexpr const char* kDialogName = "entryDialog";
void registerEntryDialog();
} // namespace entry_dialog

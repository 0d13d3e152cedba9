// The setup program's dialogs and the ids of their controls.
#pragma once

namespace setup {

// Dialog 2, the disk prompt.
inline constexpr int IDC_DISKLABEL = 102;
inline constexpr int IDC_SOURCEDIR = 106;

// Dialog 3, the progress dialog.
inline constexpr int IDC_TOTALBAR = 100;
inline constexpr int IDC_STATUS1 = 103;
inline constexpr int IDC_STATUS2 = 104;
inline constexpr int IDC_STATUS3 = 105;
inline constexpr int IDC_FILEBAR = 108;

// Dialog 4, the install dialog. Option k (1 to 8) has the check box
// IDC_OPTION_FIRST - 1 + k and the size label IDC_OPTIONSIZE_FIRST - 1 + k.
inline constexpr int IDC_DESTINATION = 101;
inline constexpr int IDC_SPACEREQUIRED = 200;
inline constexpr int IDC_SPACEAVAILABLE = 201;
inline constexpr int IDC_OPTION_FIRST = 210;
inline constexpr int IDC_OPTIONSIZE_FIRST = 230;
inline constexpr int IDC_INSUFFICIENT = 240;
inline constexpr int IDC_AVAILABLELABEL = 250;
inline constexpr int IDC_INSTALLTEXT = 220;
inline constexpr int INSTALL_OPTION_SLOTS = 8;

// The install dialog's answers (its buttons' ids).
inline constexpr int INSTALL_ANSWER_INSTALL = 1;
inline constexpr int INSTALL_ANSWER_EXIT = 2;

// Dialog 5, the group dialog.
inline constexpr int IDC_GROUPNAME = 106;
inline constexpr int IDC_GROUPTEXT = 107;

// The group dialog's answers (its buttons' ids).
inline constexpr int GROUP_ANSWER_CREATE = 1;
inline constexpr int GROUP_ANSWER_DO_NOT_CREATE = 2;

// The disk prompt's answers.
inline constexpr int DISK_ANSWER_OK = 1;
inline constexpr int DISK_ANSWER_CANCEL = 2;

}  // namespace setup

// The mark the chrome's web process puts on a menu's user data when the right button was pressed on an
// element that stands for a text field (marked `data-edit-menu`); the program reads it to offer the
// edit actions there. Shared by the module (C) and the program (C++).
#pragma once

#define QV_EDIT_MENU_MARK "edit-menu"

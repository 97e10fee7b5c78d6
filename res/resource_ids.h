// Resource identifiers shared by the .rc file and the code.
#pragma once

#define IDR_7Z_EXE 101
#define IDR_7Z_DLL 102
#define IDI_APP 201
// IDI_APP is also the tray icon: the program's icon and IconTray are one
// picture. The menu images follow.
#define IDI_TRAY IDI_APP
#define IDI_RESTORE_WIN 202
#define IDI_BACKUP 203
#define IDI_RESTORE 204
#define IDI_OPEN_FOLDER 205
#define IDI_QUIT_APP 206
#define IDI_VERIFY 207

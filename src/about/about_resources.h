// Identifiers of the module's resources: the About dialog, its controls, the icon group
// and the page title string. Read by the resource script too, so plain defines only.
#pragma once

#define IDS_ABOUT_TITLE 1
#define IDD_ABOUT 5240
#define IDI_ABOUT 5241
#define IDC_ABOUT_LINK 5242
#define IDC_ABOUT_ICON 5243
#define IDC_ABOUT_NAME 5244
#define IDC_ABOUT_NOTICE 5245

// Ids of the resource test module, shared by its script and the tests.
#pragma once

#define IDS_MAIN 7002
#define IDS_COPIES 7003
#define IDS_LATIN 7010
#define IDS_LONG 7011
#define IDD_MAIN 1000
#define IDD_GROUP 2500
#define IDD_PLAIN 300
#define IDC_TITLE 1001
#define IDC_COPIES_LABEL 1002
#define IDC_COPIES 1003
#define IDC_SPINNER 1004
#define IDC_DEFAULTS 300

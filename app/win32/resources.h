#pragma once

// The program's resources, shared by the resource script and the code that loads them.
#define SSCPLAN_ICON 1
#define SSCPLAN_PICTURE_BACKGROUND 101
#define SSCPLAN_PICTURE_CLOSE 102
#define SSCPLAN_PICTURE_MINIMISE 103
#define SSCPLAN_PICTURE_LOADING 104

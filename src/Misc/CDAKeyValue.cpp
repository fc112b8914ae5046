#include "CDAKeyValue.h"

// Everything of CDAKeyValue lives in its header; this unit keeps the one-file-per-class
// layout of the folder.

#include "CRichTextControlAtts.h"

#include "Text.h"

/*
 * Holds the one message array that CArrayTemplate's checks throw by pointer.
 */
#include "array_template.h"

char g_invalidParameterMessage[] = "\xB2\xCE\xCA\xFD\xB7\xC7\xB7\xA8";

// PLACEHOLDER: replaced by the real loader.
#include "text/text_load.h"

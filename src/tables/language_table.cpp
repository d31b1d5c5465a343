#include "tables/language_table.h"

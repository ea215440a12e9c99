#include "window/record_list_model.h"

#include "edoc/nfe_texto/registros_nfe_texto.h"
#include <gtest/gtest.h>

#pragma once
// Every settings record, its field table and its decoding.

#include "internal/model/decode.hpp"
#include "internal/model/field_table.hpp"
#include "internal/model/pages.hpp"
#include "internal/model/settings.hpp"
#include "internal/model/social.hpp"

#pragma once

// The table the engine's benchmarks share: 1,000,000 rows of 100 bytes with four tags
// (NEGOCIO+CODIGO, NEGOCIO+DTOS(FECHA), STR(MONTO,12,2), UPPER(CODIGO) descending).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/xbase/cdx_table_builder.h"
#include "data/xbase/table_types.h"

namespace bench_support {

inline constexpr std::uint32_t kRows = 1'000'000;

// NEGOCIO of row n: one of 200 businesses.
inline std::string business(std::uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "HOTEL%04u", n % 200);
  return text;
}

// CODIGO of row n: unique.
inline std::string code(std::uint32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "C%07u", n);
  return text;
}

inline const data::TableStructure& million_rows_structure() {
  static const data::TableStructure structure{{"NEGOCIO", 'C', 15, 0}, {"CODIGO", 'C', 10, 0},
                                              {"FECHA", 'D', 8, 0},    {"MONTO", 'N', 12, 2},
                                              {"ACTIVO", 'L', 1, 0},   {"NOTA", 'C', 53, 0}};
  return structure;
}

inline const std::vector<data::CdxTagDefinition>& million_rows_tags() {
  static const std::vector<data::CdxTagDefinition> tags{{"T1", "NEGOCIO+CODIGO", "", false, false},
                                                        {"T2", "NEGOCIO+DTOS(FECHA)", "", false, false},
                                                        {"T3", "STR(MONTO,12,2)", "", false, false},
                                                        {"T4", "UPPER(CODIGO)", "", true, false}};
  return tags;
}

}  // namespace bench_support

// Readable names for the cases of parameterised tests, in the test list and in failure reports.
//
// A case type gets a PrintTo beside it (what gtest prints for GetParam(), instead of the case's bytes),
// and its INSTANTIATE_TEST_SUITE_P ends with CaseNameFromPrint{} (or, for a table that names its rows,
// a generator that answers the row's name):
//   PolicyCase{"HTTPS://Example.COM/a", ...} in row 0  ->  "DecidesByTheAddressAlone/0_HTTPS_Example_COM_a"
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::testing {

// The row (so names stay unique), "_", then the text's ASCII letters and digits with every other run of
// bytes as one "_", at most 60 of those characters: (3, "mailto:a@example.com") -> "3_mailto_a_example_com".
// "3_empty" for a text without a letter or digit.
std::string case_name(std::size_t row, std::string_view text);

struct CaseNameFromPrint {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_name(info.index, ::testing::PrintToString(info.param));
  }
};

}  // namespace qv::testing

#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace temolan::test
{
/** A test name from a case's description: letters and digits stay, a minus before a digit
    reads "minus", and every other run of characters becomes one underscore. gtest and ctest
    show these names, so they must say what a case tests and come out the same in every build
    (gtest's default prints a struct as its bytes in memory). */
inline std::string caseIdentifier (std::string_view description)
{
    std::string name;
    bool gap = false;

    for (size_t i = 0; i < description.size(); ++i)
    {
        const auto c = (unsigned char) description[i];
        const bool minusSign = c == '-' && i + 1 < description.size()
                            && std::isdigit ((unsigned char) description[i + 1]) != 0
                            && (i == 0 || std::isalnum ((unsigned char) description[i - 1]) == 0);

        if (std::isalnum (c) != 0 || minusSign)
        {
            if (gap && ! name.empty())
                name += '_';
            name += minusSign ? std::string ("minus") : std::string (1, (char) c);
            gap = false;
        }
        else
        {
            gap = true;
        }
    }

    return name.empty() ? std::string ("empty") : name;
}

/** Names each case after what PrintTo (found next to the case's type) says of it, so that
    the name and the GetParam() line of --gtest_list_tests tell the same story. */
struct NamedAfterPrintTo
{
    template <typename Param>
    std::string operator() (const ::testing::TestParamInfo<Param>& info) const
    {
        return caseIdentifier (::testing::PrintToString (info.param));
    }
};
} // namespace temolan::test

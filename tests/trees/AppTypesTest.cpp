/*
 * Checks that default contact options have both flags off and four empty custom texts, and that a
 * container's value survives later changes to the string it was built from.
 */
#include "AppTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(AppTypes, ContactOptionsStartClearAndContainersKeepTheirOwnCopy) {
    const TContactOptions options;
    EXPECT_FALSE(options.IncludeNote);
    EXPECT_FALSE(options.UseClientInfo);
    for (const QString* custom :
         {&options.Custom1, &options.Custom2, &options.Custom3, &options.Custom4})
        EXPECT_TRUE(custom->isEmpty());

    QString reference = u"CLIENT.PARTNER"_qs;
    const TCustomContainer container(reference);
    reference[0] = u'X';
    reference.append(u"!"_qs);
    EXPECT_EQ(container.Value, u"CLIENT.PARTNER"_qs);
}

} // namespace

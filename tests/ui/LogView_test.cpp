// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogPane.h"
#include "UiTestSupport.h"

#include <QTextDocument>

using namespace p7;
using namespace uitest;

// A flood of lines reaches the document over several short passes, in order, none lost, each in
// its colour, while the event loop keeps running in between.
TEST(LogView, AFloodReachesTheDocumentInOrderOverSeveralShortPasses)
{
    constexpr int Lines = 40000;
    LogView view;
    view.show();
    for (int i = 0; i < Lines; ++i)
        view.appendLine(QString("line %1").arg(i), i % 2 ? logcolour::Green : QColor());
    EXPECT_EQ(view.lineCount(), Lines);

    int passes = 0;
    int firstPass = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            const int inDocument = view.document()->blockCount();
            if (inDocument > 1 && firstPass == 0)
                firstPass = inDocument;
            ++passes;
            return inDocument == Lines;
        },
        60000));
    EXPECT_LT(firstPass, Lines);  // not all in one pass
    EXPECT_GT(passes, 1);
    EXPECT_EQ(view.lineCount(), Lines);
    for (int i : {0, 1, Lines / 2, Lines - 1}) {
        EXPECT_EQ(view.lineText(i), QString("line %1").arg(i));
        EXPECT_EQ(view.lineColour(i), i % 2 ? logcolour::Green : QColor());
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogPane.h"
#include "UiTestSupport.h"

#include <QScrollBar>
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

// Both logs follow their new lines; a user who scrolled up to read keeps their place until they
// scroll back to the end, and from then on the log follows again.
TEST(LogView, BothLogsFollowNewLinesUnlessTheUserScrolledUp)
{
    LogPane pane;
    pane.show();
    for (LogView* view : {pane.operationLog(), pane.dataStreamLog()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        QScrollBar* bar = view->verticalScrollBar();
        auto add = [view](int count) {
            for (int i = 0; i < count; ++i)
                view->appendLine(QString("line %1").arg(i));
            view->flush();
        };
        add(40);
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->maximum());

        bar->setValue(3);  // the user scrolls up to read
        add(10);
        EXPECT_EQ(bar->value(), 3);
        EXPECT_FALSE(view->followsEnd());

        bar->setValue(bar->maximum());  // and back to the end
        add(10);
        EXPECT_TRUE(view->followsEnd());
        EXPECT_EQ(bar->value(), bar->maximum());
    }
}

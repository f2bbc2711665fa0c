// SPDX-License-Identifier: GPL-3.0-or-later
// How an operation on a module ended, in the one classification both front ends show: a request's
// outcome as a batch item's, the key scripts read ("done", "login-rejected", ...), and what a
// stopped write sequence left on the module, in words.
#pragma once

#include "BatchSource.h"
#include "ModuleRequest.h"

#include <QString>

namespace p7 {

BatchOutcome BatchOutcomeOf(RequestOutcome outcome);

// The key p7ctl's JSON and the results' CSV give an item's outcome: "done", "login-rejected",
// "module-error", "no-answer", "skipped", "cancelled", "other-address", "unsure".
QString OutcomeKey(const BatchItem& item);

// What a request's result says beyond its outcome, in the language asked: the blocks a stopped
// write got through and that the module was not restarted, the addresses that answered instead
// of the module's, why the answers did not add up. Empty when the outcome says it all.
QString RequestDetail(const RequestResult& result, bool chinese);
// A step of a request as a sentence names it ("the base block", "the restart").
QString RequestStepName(std::uint8_t code, bool chinese);

}  // namespace p7

// TEMPORARY: what the line breaker uses from the semantic nest and hyphenation before
// those pieces land. Each block goes away (and linebreak.cpp includes the owner's header
// instead) when its owner merges; the names are the ones their owners will use.
#pragma once
#include "frame/run.h"
#include "input/inputstack.h"
#include "input/tokenizer.h"
#include "memory/cmdchr.h"
#include "memory/commands.h"
#include "memory/mem.h"
#include "memory/nodes.h"
#include "strings/display.h"
#include "memory/word.h"
#include "control/nest.h"

namespace xryl {

// ---- the semantic nest: the real one ----

}  // namespace xryl

#pragma once

// The loop library is built with hidden visibility; only what carries this mark is exported, so the
// plug-in modules and the hosts that link libvorlak_loop.so all reach the one copy of its state.
#define VORLAK_LOOP_API __attribute__((visibility("default")))

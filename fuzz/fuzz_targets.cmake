# SPDX-License-Identifier: GPL-3.0-or-later
# Every fuzz target: fuzz/<name>_fuzz.cpp with its seed corpus in fuzz/corpus/<name>.
set(ZELVOR_FUZZ_TARGETS unwrap verify kv_store yaml records server_response reply_signature)

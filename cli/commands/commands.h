// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands of zelvor-cli, one file each in this folder.
#include "command.h"

namespace zelvor::cli {

// `connect URL|SHORTCODE`: connects the profile to a server (a short code with a lot code also redeems it).
Command connectCommand();
// `create NAME`: a new profile through the same controller as the desktop's creation page.
Command createCommand();
// `events [--group G]`: the groups of the server and the events of one group.
Command eventsCommand();
// `export FILE`: the current profile's export file, as the home menu's export writes it.
Command exportCommand();
// `import FILE`: a profile from an export file, through the desktop's import controller.
Command importCommand();
// `profiles`: the stored profiles, the last used one marked.
Command profilesCommand();
// `receipts [VOTING]`: the kept ballot receipts, each verified again; one can be saved to a file.
Command receiptsCommand();
// `redeem LOTCODE [--event E]`: redeems a lot code through the lot-code entry's controller.
Command redeemCommand();
// `results VOTING`: the counted result of a closed or finished voting.
Command resultsCommand();
// `servers`: the profile's servers and those the server list offers.
Command serversCommand();
// `show VOTING`: one voting with its options, scale and limits.
Command showCommand();
// `verify-receipt FILE`: checks an exported ballot receipt offline; needs no profile.
Command verifyReceiptCommand();
// `vote VOTING`: fills in and sends a ballot through the ballot page's controller.
Command voteCommand();
// `votings EVENT`: the votings of an event, those already voted marked.
Command votingsCommand();

}  // namespace zelvor::cli

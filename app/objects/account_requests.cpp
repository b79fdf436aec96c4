// SPDX-License-Identifier: GPL-3.0-or-later
// The account's requests: its key submission and the check of its keys on the server. Each
// keeps its own owner of the account while it waits for the server.
#include "controller/http_controller.h"
#include "message_type/key_submission.h"
#include "message_type/participant_details_request.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/participant_data.h"
#include "utils/log.h"

namespace zelvor {

Task<ServerResponse> Account::submitIdToServer(std::shared_ptr<ApiServer> server,
                                               std::shared_ptr<HttpClient> client) {
  // This keeps the account alive across the co_await. The account must therefore be owned by a
  // shared_ptr, or shared_from_this throws std::bad_weak_ptr.
  auto self = shared_from_this();
  if (!credential) {
    ServerResponse response;
    response.setErrorMessage(kCredentialMissing);
    co_return response;
  }
  // The credential's bytes are viewed as characters in place, with no clear copy, and encrypted
  // for the server's X25519 key.
  const std::string_view clear(reinterpret_cast<const char*>(credential->data()), credential->size());
  // An account without keyPairX, or a server whose publicKeyX is unknown, ends here with an error
  // response and no request is sent.
  auto encrypted = encryptServerMessage(clear, *server);
  if (!encrypted) {
    ServerResponse response;
    response.setErrorMessage("Can not encrypt the credential for the server");
    co_return response;
  }
  HttpController http(std::move(client));
  Task<ServerResponse> submission =
      http.serverRequestSigned(*self, keySubmission(*encrypted, eventId), *server, "submitIdToServer");
  ServerResponse response = co_await std::move(submission);
  co_return response;
}

Task<KeyCheckResult> Account::checkUsersPubKeyOnServer(std::shared_ptr<ApiServer> server,
                                                       std::shared_ptr<HttpClient> client) {
  auto self = shared_from_this();
  KeyCheckResult result;
  // With no user id there is nothing to ask about. The default result comes back and no request is
  // made.
  if (!userId || userId->empty()) co_return result;
  HttpController http(std::move(client));
  Task<ServerResponse> check = http.serverRequestSigned(*self, participantDetailsRequest(*userId), *server,
                                                        "checkUsersPubKeyOnServer");
  result.response = co_await std::move(check);
  // A failed request, or a reply without a body map, returns the result with the response filled
  // in but with no comparison made.
  if (!result.response.isOk("checkUsersPubKeyOnServer") || !result.response.bodyMap) co_return result;
  const Value* data = result.response.bodyMap->find("Participant-Data");
  if (!data || data->isNull()) co_return result;
  std::string why;
  auto participant = ParticipantData::fromMap(*data, &why);
  if (!participant) {
    Log::w(tag, "checkUsersPubKeyOnServer: Participant-Data unreadable: " + why);
    // Unreadable participant data counts as an explicit mismatch, not as an unanswered check.
    result.matches = false;
    co_return result;
  }
  const std::string own = self->publicKeysConcat().value_or("");
  Log::d(tag, "checkUsersPubKeyOnServer; participantData.publicKey; " + participant->publicKey +
                  "; publicKeysConcat:" + own);
  // The keys match only if the server's key is non-empty and equal to the account's concatenated
  // keys. An account without keys compares as "", and an empty server key is excluded, so two
  // empty keys never count as a match.
  result.matches = !participant->publicKey.empty() && participant->publicKey == own;
  result.response.resultData = *participant;
  co_return result;
}

}  // namespace zelvor

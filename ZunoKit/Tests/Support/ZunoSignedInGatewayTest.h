#pragma once

#include "ZunoCreditsAccountManager.h"
#include "ZunoFakeGateway.h"
#include "ZunoScopedEnvironment.h"
#include "ZunoTestHome.h"

#include <gtest/gtest.h>

// An account manager signed in to a loopback stand-in gateway, with token files in a home of its own and
// the environment's account folders and gateway address cleared, so only the stand-in answers.
class ZunoSignedInGatewayTest : public ::testing::Test {
protected:
    ZunoSignedInGatewayTest()
    {
        for (const char *name : { "QUARNWELL_ACCOUNT_DIR", "DEZEVEVEZU_ACCOUNT_DIR", "QUARNWELL_API_URL" })
            environment.set(name, QByteArray());
        manager.saveToken(QString::fromLatin1(ZunoFakeGateway::kToken));
    }

    ZunoTestHome home;
    ZunoScopedEnvironment environment;
    ZunoFakeGateway gateway;
    ZunoCreditsAccountManager manager { home.filePath("primary"), home.filePath("legacy"),
        gateway.baseURL() };
};

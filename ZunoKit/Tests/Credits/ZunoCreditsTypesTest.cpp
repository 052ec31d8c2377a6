/*
 * Checks the JSON rules of the credit account types: what ZunoCreditAccountProfile,
 * ZunoAppBudgetStatus, ZunoBudgetWarning, ZunoDeviceSignInStart and ZunoGatewayAIModelsResponse
 * take as defaults, accept and refuse when decoded, and what they write when encoded. Decoding
 * parses with nlohmann::json and then converts through each type's from_json. Encoding goes
 * through the implicit conversion to Json or through to_json itself. The profile's derived values
 * are also checked: credits from micros, budget ratios and the copy that updatingBalance returns.
 * No test shares state with another.
 */
#include "ZunoCreditAccountProfile.h"
#include "ZunoCreditsAccountManager.h"
#include "ZunoDeviceSignInStart.h"
#include "ZunoEncodingError.h"
#include "ZunoGatewayAIModelsResponse.h"
#include "ZunoStrictJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::json;

// Each body passed here is well-formed JSON, so any refusal these tests expect comes from the
// type's conversion, not from the parser.
template <typename T> T decode(const char *text)
{
    return Json::parse(text).get<T>();
}

ZunoCreditAccountProfile profile(const char *text)
{
    return decode<ZunoCreditAccountProfile>(text);
}

// These non-finite values check that encoding refuses them and that updatingBalance falls back or
// leaves the profile unchanged.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

TEST(ZunoCreditAccountProfile, EmptyBodyTakesEveryDefault)
{
    const ZunoCreditAccountProfile empty = profile("{}");
    EXPECT_FALSE(empty.userId);
    EXPECT_FALSE(empty.email);
    EXPECT_FALSE(empty.name);
    EXPECT_EQ(empty.balanceMicros, 0);
    EXPECT_EQ(empty.heldMicros, 0);
    EXPECT_EQ(empty.availableMicros, 0);
    // This default unit of 1000 micros per credit is the divisor the later credit figures rely on.
    EXPECT_EQ(empty.creditUnitMicros, 1000);
    EXPECT_FALSE(empty.lowBalance);
    EXPECT_EQ(empty.portalUrl, QStringLiteral("https://quarnwell.com"));
    EXPECT_FALSE(empty.lowBalanceThresholdCredits);
    EXPECT_FALSE(empty.appBudgets);
    EXPECT_FALSE(empty.currentAppBudget);
    EXPECT_FALSE(empty.budgetWarnings);
    // Null is the same as missing.
    EXPECT_EQ(profile(R"({"email": null, "balance_micros": null, "credit_unit_micros": null,
        "app_budgets": null, "low_balance": null})"),
        empty);
}

TEST(ZunoCreditAccountProfile, BalanceAndUnitRules)
{
    struct Case {
        const char *body;
        qint64 balance;
        qint64 unit;
    };
    // Traces: an absent balance is available plus held (5000000 + 1000000 = 6000000); an explicit
    // 7 wins over 5 + 1; a unit of 0 or -250 becomes 1; 250.0 is integral and taken as 250; the
    // 64-bit maximum plus -1 still fits.
    const Case cases[] = {
        { R"({"available_micros": 5000000, "held_micros": 1000000})", 6000000, 1000 },
        // The balance's default is computed whatever the key order of the body.
        { R"({"balance_micros": 7, "available_micros": 5, "held_micros": 1})", 7, 1000 },
        { R"({"credit_unit_micros": 0})", 0, 1 },
        { R"({"credit_unit_micros": -250})", 0, 1 },
        { R"({"credit_unit_micros": 250.0})", 0, 250 },
        { R"({"available_micros": 9223372036854775807, "held_micros": -1})", 9223372036854775806, 1000 },
    };
    for (const Case &c : cases) {
        const ZunoCreditAccountProfile decoded = profile(c.body);
        EXPECT_EQ(decoded.balanceMicros, c.balance) << c.body;
        EXPECT_EQ(decoded.creditUnitMicros, c.unit) << c.body;
    }
    const ZunoCreditAccountProfile wallet
        = profile(R"({"available_micros": 2500000, "held_micros": 500000, "credit_unit_micros": 1000})");
    // With unit 1000, 2500000 available micros are 2500 credits and 500000 held micros are 500;
    // the same 2500000 micros read as 2.5 USD.
    EXPECT_DOUBLE_EQ(wallet.creditsAvailable(), 2500);
    EXPECT_DOUBLE_EQ(wallet.creditsHeld(), 500);
    EXPECT_DOUBLE_EQ(wallet.availableUSD(), 2.5);
    // A memberwise unit of 0 still divides by 1.
    ZunoCreditAccountProfile unitless;
    unitless.creditUnitMicros = 0;
    unitless.availableMicros = 42;
    EXPECT_DOUBLE_EQ(unitless.creditsAvailable(), 42);
}

TEST(ZunoCreditAccountProfile, MalformedBodiesFail)
{
    // Refused, in order: a non-object, wrong scalar types, 1 for a bool, a fractional or quoted
    // integer, 2^63 and 1e30 outside 64 bits, a string threshold, a budget without "app", a list
    // that is an object, and a warning without "message".
    const char *bodies[] = {
        R"([])",
        R"({"email": 5})",
        R"({"low_balance": "yes"})",
        R"({"low_balance": 1})",
        R"({"available_micros": 5.5})",
        R"({"available_micros": "5"})",
        R"({"held_micros": 9223372036854775808})",
        R"({"credit_unit_micros": 1e30})",
        R"({"low_balance_threshold_credits": "2000"})",
        R"({"portal_url": false})",
        // The default balance would not fit in 64 bits.
        R"({"available_micros": 9223372036854775807, "held_micros": 1})",
        R"({"available_micros": -9223372036854775808, "held_micros": -1})",
        // A nested value that fails fails the profile.
        R"({"current_app_budget": {"spent_today_credits": 1}})",
        R"({"current_app_budget": {"app": "ZunoCam", "near_limit": "no"}})",
        R"({"app_budgets": [{"app": "a"}, {"app": 7}]})",
        R"({"app_budgets": {"app": "a"}})",
        R"({"budget_warnings": [{"kind": "daily", "severity": "warning"}]})",
    };
    for (const char *body : bodies)
        EXPECT_THROW(profile(body), ZunoDecodingError) << body;
    // An integral double is accepted where an integer is wanted; 5.5 above is not.
    EXPECT_EQ(profile(R"({"available_micros": 5.0})").availableMicros, 5);
}

TEST(ZunoCreditAccountProfile, EncodingLeavesOutAbsentValuesAndRefusesNonFinite)
{
    ZunoCreditAccountProfile value = profile(R"({"email": "a@b.c", "available_micros": 10,
        "current_app_budget": {"app": "ZunoCam", "daily_limit_credits": 5},
        "budget_warnings": [{"kind": "k", "severity": "s", "message": "m"}]})");
    // Absent optionals are left out rather than written as null, while balance_micros is written
    // with its derived value (10 available + 0 held).
    const Json encoded = value;
    EXPECT_FALSE(encoded.contains("user_id"));
    EXPECT_FALSE(encoded.contains("app_budgets"));
    EXPECT_FALSE(encoded["current_app_budget"].contains("monthly_limit_credits"));
    EXPECT_FALSE(encoded["budget_warnings"][0].contains("app"));
    EXPECT_EQ(encoded["balance_micros"], 10);
    // Decoding the encoded form gives back an equal profile.
    EXPECT_EQ(encoded.get<ZunoCreditAccountProfile>(), value);

    value.lowBalanceThresholdCredits = kNaN;
    EXPECT_THROW({ const Json json = value; }, ZunoEncodingError);
    value.lowBalanceThresholdCredits.reset();
    // A non-finite number inside the nested budget also fails the whole encoding.
    value.currentAppBudget->spentTodayCredits = kInfinity;
    EXPECT_THROW({ const Json json = value; }, ZunoEncodingError);
    // Nothing half-built is left behind: inside a converting constructor it would leak.
    Json json;
    // The test requires json to stay null after the throw, so to_json may not write into its
    // target before every field has encoded.
    EXPECT_THROW(to_json(json, value), ZunoEncodingError);
    EXPECT_TRUE(json.is_null()) << json.dump();
}

TEST(ZunoCreditAccountProfile, UpdatingBalance)
{
    ZunoCreditAccountProfile base;
    base.email = QStringLiteral("a@b.c");
    base.heldMicros = 1000;
    base.availableMicros = 123;
    base.balanceMicros = 1123;
    base.creditUnitMicros = 1000;
    base.portalUrl = QStringLiteral("https://quarnwell.com");

    struct Case {
        const char *name;
        std::optional<double> usd;
        std::optional<double> credits;
        std::optional<qint64> available; // none: unchanged
        bool lowBalance = false;
    };
    // 1e13 USD is 1e19 micros, above 2^63 (about 9.22e18).
    const double tooLarge = 1e13; // USD whose micros pass 2^63
    // Base has 1000 held, 1123 balance and unit 1000. So 0.0000025 USD is 2.5 micros, rounded to
    // 3; 2.5 credits times 1000 are 2500 micros; 1999 credits are 1999000 micros, under the
    // default 2000-credit threshold, so low.
    const Case cases[] = {
        { "half a micro rounds away from zero", 0.0000025, std::nullopt, 3, true },
        { "negative becomes 0 and low", -3, std::nullopt, 0, true },
        { "credits alone, times the unit", std::nullopt, 2.5, 2500, true },
        { "USD wins over credits", 5, 1, 5'000'000, false },
        { "1999 credits are below the default threshold", std::nullopt, 1999, 1'999'000, true },
        { "2000 credits are not", std::nullopt, 2000, 2'000'000, false },
        { "a non-finite USD falls back to credits", kNaN, 3000, 3'000'000, false },
        { "USD beyond 64 bits falls back to credits", tooLarge, 4000, 4'000'000, false },
        { "credits beyond 64 bits do not count", std::nullopt, 1e300, std::nullopt },
        { "both absent", std::nullopt, std::nullopt, std::nullopt },
        { "both non-finite", kInfinity, -kInfinity, std::nullopt },
    };
    for (const Case &c : cases) {
        const ZunoCreditAccountProfile updated = base.updatingBalance(c.usd, c.credits);
        // With no usable amount the returned copy equals the base in every field.
        if (!c.available) {
            EXPECT_EQ(updated, base) << c.name;
            continue;
        }
        EXPECT_EQ(updated.availableMicros, *c.available) << c.name;
        // The new balance is the new available amount plus the unchanged 1000 held micros.
        EXPECT_EQ(updated.balanceMicros, *c.available + base.heldMicros) << c.name;
        EXPECT_EQ(updated.lowBalance, c.lowBalance) << c.name;
        EXPECT_EQ(updated.heldMicros, base.heldMicros) << c.name;
        EXPECT_EQ(updated.email, base.email) << c.name;
    }

    // A unit below 1 counts as 1 and is stored so; an explicit threshold replaces 2000.
    ZunoCreditAccountProfile odd = base;
    odd.creditUnitMicros = -5;
    odd.lowBalanceThresholdCredits = 10;
    // With the unit stored as 1, 12 credits are 12 micros; 12 is not below the threshold of 10,
    // while 9 is, so only that one is low.
    const ZunoCreditAccountProfile updated = odd.updatingBalance(std::nullopt, 12);
    EXPECT_EQ(updated.creditUnitMicros, 1);
    EXPECT_EQ(updated.availableMicros, 12);
    EXPECT_FALSE(updated.lowBalance);
    EXPECT_TRUE(odd.updatingBalance(std::nullopt, 9).lowBalance);
}

TEST(ZunoAppBudgetStatus, DefaultsRatiosAndLimits)
{
    const ZunoAppBudgetStatus bare = decode<ZunoAppBudgetStatus>(R"({"app": "ZunoCam"})");
    EXPECT_EQ(bare.id(), QStringLiteral("ZunoCam"));
    EXPECT_EQ(bare.spentTodayCredits, 0);
    EXPECT_EQ(bare.spentMonthCredits, 0);
    EXPECT_FALSE(bare.nearLimit);
    EXPECT_FALSE(bare.exceeded);
    EXPECT_FALSE(bare.dailyLimitCredits || bare.monthlyLimitCredits || bare.dailyRatio || bare.monthlyRatio
        || bare.lowBalanceThresholdCredits);
    // No limit and no server ratio means no effective ratio.
    EXPECT_FALSE(bare.effectiveDailyRatio());
    EXPECT_FALSE(bare.hasAnyLimit());

    struct Case {
        const char *body;
        std::optional<double> daily;
        std::optional<double> monthly;
        bool hasAnyLimit;
    };
    // Traces: 25 spent of a daily 100 gives 0.25; a limit of 0 or -1 gives no ratio and no limit;
    // a server daily_ratio of 0.9 wins over the computed 0.25; 50 of a monthly 200 gives 0.25; a
    // server monthly_ratio of 1.5 is used as given, yet only a positive limit makes hasAnyLimit
    // true.
    const Case cases[] = {
        { R"({"app": "a", "daily_limit_credits": 100, "spent_today_credits": 25})", 0.25, std::nullopt,
            true },
        { R"({"app": "a", "daily_limit_credits": 0, "spent_today_credits": 25})", std::nullopt, std::nullopt,
            false },
        { R"({"app": "a", "daily_limit_credits": -1, "monthly_limit_credits": 0})", std::nullopt,
            std::nullopt, false },
        { R"({"app": "a", "daily_ratio": 0.9, "daily_limit_credits": 100, "spent_today_credits": 25})", 0.9,
            std::nullopt, true },
        { R"({"app": "a", "monthly_limit_credits": 200, "spent_month_credits": 50})", std::nullopt, 0.25,
            true },
        { R"({"app": "a", "monthly_ratio": 1.5})", std::nullopt, 1.5, false },
    };
    for (const Case &c : cases) {
        const ZunoAppBudgetStatus budget = decode<ZunoAppBudgetStatus>(c.body);
        EXPECT_EQ(budget.effectiveDailyRatio(), c.daily) << c.body;
        EXPECT_EQ(budget.effectiveMonthlyRatio(), c.monthly) << c.body;
        EXPECT_EQ(budget.hasAnyLimit(), c.hasAnyLimit) << c.body;
    }
    // "app" is required, and spent counts must be numbers.
    EXPECT_THROW(decode<ZunoAppBudgetStatus>(R"({"daily_limit_credits": 1})"), ZunoDecodingError);
    EXPECT_THROW(
        decode<ZunoAppBudgetStatus>(R"({"app": "a", "spent_today_credits": "1"})"), ZunoDecodingError);
}

TEST(ZunoBudgetWarning, IdentityAndSeverity)
{
    const auto warning
        = decode<ZunoBudgetWarning>(R"({"kind": "daily", "severity": "CRITICAL", "message": "m"})");
    EXPECT_TRUE(warning.isCritical());
    // The id joins kind, severity, app and message with "|", and an absent app leaves an empty
    // slot, hence the two bars.
    EXPECT_EQ(warning.id(), QStringLiteral("daily|CRITICAL||m"));
    const auto withApp = decode<ZunoBudgetWarning>(
        R"({"kind": "monthly", "severity": "warning", "app": "ZunoCam", "message": "near"})");
    // Severity "warning" is not critical, while upper-case "CRITICAL" above is.
    EXPECT_FALSE(withApp.isCritical());
    EXPECT_EQ(withApp.id(), QStringLiteral("monthly|warning|ZunoCam|near"));
    // A non-string message fails the warning.
    EXPECT_THROW(
        decode<ZunoBudgetWarning>(R"({"kind": "k", "severity": "s", "message": 1})"), ZunoDecodingError);
}

TEST(ZunoGatewayTypes, RequiredFieldsAreRequired)
{
    const auto start = decode<ZunoDeviceSignInStart>(R"({"device_code": "d", "user_code": "ABCD-EFGH",
        "verification_uri": "https://quarnwell.com/device", "verification_uri_complete": "https://quarnwell.com/device?c=1",
        "expires_in": 600, "interval": 5.0})");
    EXPECT_EQ(start.userCode, QStringLiteral("ABCD-EFGH"));
    // An interval of 5.0 is integral and read as 5, and the start survives an encode and decode
    // round trip.
    EXPECT_EQ(start.interval, 5);
    EXPECT_EQ(Json(start).get<ZunoDeviceSignInStart>(), start);
    // "interval" is required, and a fractional 0.5 is refused rather than truncated.
    EXPECT_THROW(decode<ZunoDeviceSignInStart>(R"({"device_code": "d", "user_code": "u",
        "verification_uri": "v", "verification_uri_complete": "w", "expires_in": 600})"),
        ZunoDecodingError);
    EXPECT_THROW(decode<ZunoDeviceSignInStart>(R"({"device_code": "d", "user_code": "u",
        "verification_uri": "v", "verification_uri_complete": "w", "expires_in": 600, "interval": 0.5})"),
        ZunoDecodingError);

    const char *models = R"({"credit_unit_micros": 1000, "aliases": ["fast"], "providers": [
        {"id": "openai", "name": "OpenAI", "description": "d", "status": "ok", "price_multiplier": 1.2,
         "hold_usd": 0.05, "models": ["gpt"]}]})";
    const auto response = decode<ZunoGatewayAIModelsResponse>(models);
    // The size is asserted first so that the reads of providers[0] below cannot run past an empty
    // list.
    ASSERT_EQ(response.providers.size(), 1);
    EXPECT_DOUBLE_EQ(response.providers[0].priceMultiplier, 1.2);
    EXPECT_EQ(response.providers[0].models, QStringList { QStringLiteral("gpt") });
    EXPECT_EQ(Json(response).get<ZunoGatewayAIModelsResponse>(), response);
    // "aliases" is required even when providers is empty, and a provider with only an id is
    // refused.
    EXPECT_THROW(decode<ZunoGatewayAIModelsResponse>(R"({"credit_unit_micros": 1000, "providers": []})"),
        ZunoDecodingError);
    EXPECT_THROW(decode<ZunoGatewayAIModelsResponse>(R"({"credit_unit_micros": 1000, "aliases": [],
        "providers": [{"id": "x"}]})"),
        ZunoDecodingError);
}

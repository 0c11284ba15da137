/*
 * Decides how the client treats an address. UrlRule::firstMatch tries the regular-expression rules
 * listed under "urlRules" in the remote configuration, each an array of pattern, rule number and
 * replacement, after filling "{name}" placeholders from the local configuration; rewrite then
 * applies the chosen rule's replacement. fixedRuleFor checks a built-in table of address parts,
 * and placeholderKey reads a key out of a local file address.
 */
#include "lobby/app/url_rules.h"

#include "lobby/app/config.h"
#include "runtime/array.h"
#include "runtime/regex.h"
#include "runtime/strings.h"
#include "runtime/trace.h"

namespace lobby {
namespace {

// The outside chat service's domain and the platform's own web host: deployment values.
constexpr std::string_view kChatDomain = "chat.morvick.invalid";
constexpr std::string_view kPlatformHost = "www.morvick.invalid";

// One fixed rule: an address part, and the rule applied when an address contains that part.
struct FixedRuleEntry {
    std::string_view part;
    FixedRule rule;
};

// In the order they are tested: the first whose part occurs in the address decides.
constexpr FixedRuleEntry kFixedRules[] = {
    {"/bbs/", FixedRule::kOutside},           {"/payment/", FixedRule::kDesktopOpener},
    {"/pay/", FixedRule::kOutside},           {"/logout/", FixedRule::kRefuse},
    {"/us/online.html", FixedRule::kOutside}, {kChatDomain, FixedRule::kOutside},
    {kPlatformHost, FixedRule::kOutside},     {".gov.cn", FixedRule::kOutside},
    {"us/weibo.html", FixedRule::kOutside},   {"/go/", FixedRule::kOutside},
    {"/game/mroom/", FixedRule::kOutside},
};

// Replaces every "{name}" of the first name enclosed in braces by its configuration value.
std::string withConfigValue(const std::string& text) {
    // Only the first "{" and the first "}" are used. For site "h", "{site}/{site}" becomes "h/h"
    // because every copy of that name is replaced; in "{a}{b}" only {a} is filled, and "x}{a}"
    // stays unchanged because its "}" comes first.
    size_t open = text.find('{');
    if (open == std::string::npos) return text;
    size_t close = text.find('}');
    if (close == std::string::npos || close < open) return text;
    std::string name = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value = Config::getConfigValue(name);
    // An unknown name leaves the text as it was, braces included.
    if (!value) return text;
    return rt::replaceAll(text, "{" + name + "}", *value);
}

std::string textItem(const rt::Ref<rt::Array>& rule, int index) {
    // An index past the end or a null item gives empty text; other non-text values give their text
    // form.
    if (index >= rule->size()) return {};
    rt::Value v = rule->get(index);
    if (v.isNull()) return {};
    return v.isString() ? std::string(v.str()) : v.toString();
}

}  // namespace

std::optional<UrlRule> UrlRule::firstMatch(std::string_view url, bool placeholders) {
    rt::Ref<rt::Array> rules = Config::remoteConfigs.get("urlRules").asArray();
    // No rule list, or an empty one, means no match.
    if (!rules || rules->size() == 0) return std::nullopt;
    for (const rt::Value& item : rules->items()) {
        rt::Ref<rt::Array> entry = item.asArray();
        if (!entry) continue;
        // A missing rule number counts as 0 and a missing replacement as empty text.
        UrlRule rule{textItem(entry, 0), entry->size() > 1 ? entry->get(1).toInt() : 0,
                     textItem(entry, 2)};
        if (placeholders) {
            rule.pattern = withConfigValue(rule.pattern);
            // An empty replacement stays empty, so rewrite still leaves the address alone.
            if (!rule.replacement.empty()) rule.replacement = withConfigValue(rule.replacement);
        }
        try {
            // The match is case-insensitive, and the first matching rule in list order is
            // answered.
            if (rt::Regex(rule.pattern, "i").match(url)) return rule;
        } catch (const rt::RegexError& e) {
            RT_TRACE("address rule skipped: pattern " + rule.pattern + ": " + e.what());
        }
    }
    return std::nullopt;
}

std::optional<std::string> placeholderKey(std::string_view url) {
    if (!rt::startsWith(url, "file:///")) return std::nullopt;
    size_t at = url.find("%7B$");
    if (at == std::string_view::npos) return std::nullopt;
    size_t from = at + 4;
    // Fewer than three characters after the marker give an empty key, not nothing.
    if (url.size() < from + 3) return std::string();
    return std::string(url.substr(from, url.size() - 3 - from));
}

std::string UrlRule::rewrite(const std::string& url) const {
    if (replacement.empty()) return url;
    // "g" replaces every match rather than only the first, and "i" keeps the match
    // case-insensitive, as in firstMatch.
    return rt::Regex(pattern, "gi").replace(url, replacement);
}

std::optional<FixedRule> fixedRuleFor(std::string_view url) {
    for (const FixedRuleEntry& entry : kFixedRules) {
        // The first entry whose part occurs wins, so ".../bbs/logout/" is kOutside, not kRefuse.
        if (url.find(entry.part) != std::string_view::npos) return entry.rule;
    }
    return std::nullopt;
}

}  // namespace lobby

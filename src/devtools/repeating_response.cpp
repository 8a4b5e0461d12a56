/*
 * Invokes a response list by timer once the component starts, repeatedly or a single time.
 */
#include "devtools/repeating_response.h"

namespace Wistmoor::DevelopmentTools
{

void RepeatingResponse::Start()
{
    // With `firstDelay` 2, a `period` of 3 responds at 2, 5 and 8 s; zero or less responds only at
    // 2 s.
    if (period > 0)
    {
        Repeat("Respond", firstDelay, period, [this] { response.Invoke(); });
    }
    else
    {
        After("Respond", firstDelay, [this] { response.Invoke(); });
    }
}

void RepeatingResponse::Reflect(Platform::Reflector& r)
{
    r.Field("firstDelay", &RepeatingResponse::firstDelay);
    r.Field("period", &RepeatingResponse::period);
    r.Field("response", &RepeatingResponse::response);
}

WISTMOOR_REGISTER_COMPONENT(RepeatingResponse);

} // namespace Wistmoor::DevelopmentTools

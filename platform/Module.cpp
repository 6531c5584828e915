// Registering the platform services' component types, in one call.
#include "platform/Module.h"

#include "platform/ads/AdsConsole.h"
#include "platform/camera/CameraShake.h"
#include "platform/clock/ClockConsole.h"
#include "platform/clock/ClockTamperWatch.h"
#include "platform/clock/ClockTape.h"
#include "platform/gameservices/GameServicesConsole.h"
#include "platform/gameservices/LeaderboardScreen.h"
#include "platform/localization/LocalizedText.h"
#include "platform/pause/FocusWatch.h"
#include "platform/pause/PauseButton.h"
#include "platform/rating/RatePrompt.h"
#include "platform/share/ShareConsole.h"
#include "platform/share/SharePanel.h"

namespace platform {

void registerModule() {
    // A type enters the registry on the first call of staticType(); later calls return it.
    LocalizedText::staticType();
    RatePrompt::staticType();
    CameraShake::staticType();
    ClockTamperWatch::staticType();
    PauseButton::staticType();
    FocusWatch::staticType();
    registerClockConsole();
    registerClockTape();
    registerAdsConsole();
    LeaderboardScreen::staticType();
    SharePanel::staticType();
    registerGameServicesConsole();
    registerShareConsole();
}

}  // namespace platform

// The car selection screen: a scrolling list of car makes, the turning model of the selected
// car, a colour wheel of its paints, its caption or a ticker of its statistics and the gearbox
// choice. Outside the careers a locked car can be bought with the bank. The choices the list
// offers (ordinary cars, special editions, police versions) are the selection ids of
// carcatalogue.h.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/carcatalogue.h"
#include "source/game_objects/fe/feclass.h"

class CarWidget;
class ColorWheel;
class GAnimImage;
class GText;
class MTicker;
class PlayerSetup;
class ToggleButton;
class VehicleManager;
class ZMImgList;

// The view distance a zoom key asks for: 22.0 further away (minus keys) or nearer (plus keys)
// than now, kept within the car widget's 1.0..23.0.
float CarSelect_ZoomDistance(float current, bool away);

class CarSelectScreen : public GInterface {
public:
    FE_DECLARE_CLASS(CarSelectScreen, GInterface)
    enum { kNumVehicleNames = 38, kCopPaint = 15, kKrvPaint = 16 };

    explicit CarSelectScreen(GUI* parent = nullptr);
    ~CarSelectScreen() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    void OnBegin() override;
    void OnInitialUpdate() override;
    void OnIdle(uint32_t elapsed) override;
    bool OnExit(uint32_t code, GUI* sender) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    bool OnKeyUp(int key, uint32_t modifiers) override;

    static uint32_t OnNextPress(GUI* sender, int id, int p1, int p2);
    static uint32_t ToggleShowcase(GUI* sender, int id, int p1, int p2);

    static int GetBaseCar(int id) { return CarSelect_GetBaseCar(id); }
    static bool IsKrvEdition(int id) { return CarSelect_IsKrvEdition(id); }
    static GUIStr MakeCode(int baseCar) { return GUIStr(CarSelect_MakeCode(baseCar)); }
    static GUIStr ModelCode(int baseCar) { return GUIStr(CarSelect_ModelCode(baseCar)); }

    // Fills "<CAR_IL>" with what this game offers and selects the remembered entry.
    void BuildCarList();
    bool IsCarAvailable() const;
    int GetCarCost() const;
    // The caption in "<DESCRIBE_CAR>", or with stats the statistics ticker "<STATS>".
    void DescribeCar(bool stats);

    void SetupCarSlot();
    void OnCarChanged();
    void UpdatePaint();
    void FillPaints();
    void RefreshCar();
    void RefreshPanel();
    // The model is reloaded only once the selection has rested for the key-repeat delay and a
    // tenth of a second.
    void StartRefreshDelay();
    void RestartRefresh();
    // False keeps the screen: a locked car is bought first (when asked), or cannot be afforded.
    bool CanProceed(bool ask);
    void BuyCar();
    // Once per run, outside the careers: every car becomes available.
    void UnlockAll();
    static void ResetUnlockAll();

    int GetCarId() const { return m_carId; }
    int GetSelectedBaseCar() const { return m_baseCar; }
    int GetPaint() const { return m_paint; }
    bool IsCopSelection() const { return m_copSelection != 0; }
    int GetShownCar() const { return m_shownCar; }
    int GetRefreshTime() const { return m_refreshTime; }
    bool IsListCentred() const { return m_listCentred != 0; }
    // Stands for the spoken description: the statistics show while it would play.
    bool IsShowingStats() const { return m_showingStats != 0; }

    int32_t mPlayerIndex = 0;

private:
    PlayerSetup* PlayerProfile() const;
    PlayerSetup* Profile() const { return m_profile; }
    bool IsCareer() const;
    bool IsOffered(int id) const;
    void AddEntry(int id, bool enabled);
    void SelectStart(int remembered, bool anyEntry);
    void ShowLockAndCost(bool available);
    void SetNextButton(bool available);
    void EnableListEntry(int id);
    void StopDescription();
    bool CanZoom() const;
    GUIStr CarName() const;

    int32_t m_baseCar = 0;
    int32_t m_carId = 0;
    int32_t m_shownBase = -1;
    int32_t m_shownCar = -1;
    int32_t m_shownPaint = -1;
    int32_t m_refreshTime = 0;
    uint8_t m_refreshActive = 0;
    GUIStr m_carNames[kNumVehicleNames];
    int32_t m_paint = 0;
    uint8_t m_copSelection = 0;
    uint8_t m_listCentred = 1;
    uint8_t m_showingStats = 0;
    PlayerSetup* m_profile = nullptr;
    VehicleManager* m_vehicleManager = nullptr;
    ColorWheel* m_ColorWheel = nullptr;
    GAnimImage* m_Logo = nullptr;
    GUI* m_t1 = nullptr;
    GUI* m_Lock = nullptr;
    GText* m_Cost = nullptr;
    GText* m_Bank = nullptr;
    GUI* m_basicColor = nullptr;
    ZMImgList* m_ImageList = nullptr;
    CarWidget* m_Car = nullptr;
    MTicker* m_Stats = nullptr;
    GUI* m_TRot = nullptr;
    GUI* m_Showcase = nullptr;
    ToggleButton* m_Trany = nullptr;
};

#include "app/Main.h"
#include "app/MainComponent.h"

VelmoraApplication::~VelmoraApplication() = default;

const juce::String VelmoraApplication::getApplicationName()    { return "Velmora"; }
const juce::String VelmoraApplication::getApplicationVersion() { return JUCE_APPLICATION_VERSION_STRING; }
bool VelmoraApplication::moreThanOneInstanceAllowed()          { return true; }

void VelmoraApplication::initialise (const juce::String&)
{
    // Every control takes its look when it is built, so the look comes first.
    standardLookAndFeel = std::make_unique<StandardLookAndFeel>();
    Prompts::setDefaultHandler (&prompts);
    xEventQueueWatch = std::make_unique<XEventQueueWatch>();
    mainWindow = std::make_unique<MainWindow> ("Tarnwick Tolvane");
}

void VelmoraApplication::shutdown()
{
    mainWindow = nullptr;
    xEventQueueWatch = nullptr;
    Prompts::setDefaultHandler (nullptr);
    standardLookAndFeel = nullptr;
}

// Requests from the desktop to open a file in the running program are ignored.
void VelmoraApplication::anotherInstanceStarted (const juce::String&) {}

// Every change of a setting has been written already, so a quit from the menu writes nothing.
void VelmoraApplication::systemRequestedQuit()
{
    quit();
}

VelmoraApplication::MainWindow::MainWindow (juce::String name)
    : DocumentWindow (name, juce::Colours::lightgrey, DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainContentComponent(), false);
    setSize (1800, getPanel().panelHeight);
    centreWithSize (getWidth(), getHeight());
    setResizable (true, true);
    setResizeLimits (600, 200, 2000, 1400);
    setVisible (true);

    // Fits the canvas to the window as it shows, whatever sizes the window
    // passed through on its way here.
    getPanel().resized();
}

VelmoraApplication::MainWindow::~MainWindow() = default;

void VelmoraApplication::MainWindow::closeButtonPressed()
{
    getPanel().WriteSettings();
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

MainContentComponent& VelmoraApplication::MainWindow::getPanel()
{
    return *static_cast<MainContentComponent*> (getContentComponent());
}

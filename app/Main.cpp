#include "app/Main.h"

// Placeholder until the main panel lands: an empty window.
VelmoraApplication::~VelmoraApplication() = default;
const juce::String VelmoraApplication::getApplicationName() { return "Velmora"; }
const juce::String VelmoraApplication::getApplicationVersion() { return "1.0.0"; }
bool VelmoraApplication::moreThanOneInstanceAllowed() { return true; }
void VelmoraApplication::initialise (const juce::String&) { mainWindow = std::make_unique<MainWindow> ("Tarnwick Tolvane"); }
void VelmoraApplication::shutdown() { mainWindow = nullptr; }
void VelmoraApplication::anotherInstanceStarted (const juce::String&) {}
void VelmoraApplication::systemRequestedQuit() { quit(); }

VelmoraApplication::MainWindow::MainWindow (juce::String name)
    : DocumentWindow (name, juce::Colours::lightgrey, DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setSize (1800, 600);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}
VelmoraApplication::MainWindow::~MainWindow() = default;
void VelmoraApplication::MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

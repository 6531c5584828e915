// Debian's chromium, headless, as the page tests drive it: software WebGL 2 (no GPU here), the
// sound device allowed to open without a touch, a window of a phone's size. The flags add no
// drawing work.
import puppeteer from 'puppeteer-core';

export function launchPhoneBrowser(profile) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox',
           '--autoplay-policy=no-user-gesture-required', '--window-size=540,960'],
  });
}

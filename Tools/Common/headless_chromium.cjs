// Debian's Chromium, headless, through playwright-core (DevTools protocol over a pipe), as the page tests
// and the agent-browser stand-in start it; and a free loopback port for their servers.
'use strict';
const { chromium } = require('playwright-core');
const net = require('node:net');
const { testTime } = require('./test_time.cjs');

const CHROMIUM = '/usr/bin/chromium';

// launch() gives the browser a fresh, temporary --user-data-dir of its own. Its start and every page
// action and navigation of its contexts give up after Playwright's 30 s, stretched by the tests' scale.
async function launchChromium() {
    const browser = await chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        timeout: testTime(30000),
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
            '--disable-sync', '--no-first-run'],
    });
    const newContext = browser.newContext.bind(browser);
    browser.newContext = async (options) => {
        const context = await newContext(options);
        context.setDefaultTimeout(testTime(30000));
        context.setDefaultNavigationTimeout(testTime(30000));
        return context;
    };
    return browser;
}

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

module.exports = { CHROMIUM, launchChromium, freePort };

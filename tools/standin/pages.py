"""The web application's pages as the stand-in shows them for the demo and the end-to-end tests."""

import html
import os

_HERE = os.path.dirname(os.path.abspath(__file__))

APP_PAGE = """<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>ZUVA (stand-in)</title>
<style>
body {{ font-family: sans-serif; background: #110c21; color: #e8e6f0; margin: 2em; }}
code {{ background: #241d3d; padding: 0.1em 0.3em; word-break: break-all; }}
a {{ color: #4bf364; }}
button {{ margin-right: 0.5em; }}
</style>
</head>
<body>
<h1>ZUVA web application (stand-in)</h1>
<p>Page: <code id="path">{path}</code></p>
<p>User agent received: <code id="user-agent">{user_agent}</code></p>
<ul>
<li><a id="steam-start" href="{status_origin}/api/auth/steam">Sign in with Steam</a></li>
<li><a id="steam-link" href="{status_origin}/api/auth/steam/login">Link a Steam account</a></li>
</ul>
<p>
<button id="tray-green" data-state="green">set_tray_state green</button>
<button id="tray-red" data-state="red">set_tray_state red</button>
<button id="tray-yellow" data-state="yellow">set_tray_state yellow</button>
</p>
<p>Answer: <output id="tray-answer">(none yet)</output></p>
<script>
{bridge}
for (const button of document.querySelectorAll("button[data-state]")) {{
  button.addEventListener("click", () => {{
    const out = document.getElementById("tray-answer");
    out.textContent = "calling...";
    callDesktopCommand("set_tray_state", {{ state: button.dataset.state }}).then(
      (answer) => {{ out.textContent = "answer: " + JSON.stringify(answer === undefined ? null : answer); }},
      (refusal) => {{ out.textContent = "refused: " + String(refusal && refusal.message ? refusal.message : refusal); }});
  }});
}}
</script>
</body>
</html>
"""

SIGN_IN_PAGE = """<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>{title} (stand-in)</title></head>
<body>
<h1>{title} (stand-in)</h1>
<p>The real service sends the browser through Steam and back to the desktop program.</p>
<ul>
{links}
</ul>
</body>
</html>
"""

# Each sign-in start page offers the deep links that the service would end in.
SIGN_IN_PAGES = {
    "/api/auth/steam": ("Steam sign-in", [("deep-link", "zuva://auth/callback?token=standin-token"),
                                            ("deep-link-failed", "zuva://auth/callback")]),
    "/api/auth/steam/login": ("Steam account link", [("deep-link", "zuva://auth/linked")]),
}


def _bridge_script():
    with open(os.path.join(_HERE, "page_bridge.js"), encoding="utf-8") as f:
        return f.read()


def app_page(path, user_agent, status_origin):
    return APP_PAGE.format(path=html.escape(path), user_agent=html.escape(user_agent or ""),
                           status_origin=html.escape(status_origin, quote=True),
                           bridge=_bridge_script()).encode("utf-8")


def sign_in_page(path):
    page = SIGN_IN_PAGES.get(path)
    if page is None:
        return None
    title, links = page
    items = "\n".join('<li><a id="%s" href="%s">%s</a></li>' % (ident, html.escape(url, quote=True), html.escape(url))
                      for ident, url in links)
    return SIGN_IN_PAGE.format(title=title, links=items).encode("utf-8")

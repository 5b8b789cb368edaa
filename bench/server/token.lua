-- wrk script: the password grant as the app posts it. The form (with the demo
-- password and the client secret) comes from the environment, so that no
-- secret appears on a command line.
wrk.method = "POST"
wrk.body = os.getenv("BRINDLE_BENCH_TOKEN_FORM")
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

if wrk.body == nil or wrk.body == "" then
    io.stderr:write("token.lua: BRINDLE_BENCH_TOKEN_FORM is not set\n")
    os.exit(1)
end
